-- Closures keep the variables of the scope they were made in
function counter()
  local n = 0
  return function()
    n = n + 1
    return n
  end
end
c1 = counter()
c2 = counter()
c1()
c1()
print(c1(), c2())
function adder(k)
  return function(v)
    return v + k
  end
end
add5 = adder(5)
print(add5(10), adder(1)(1))
fs = {}
for i = 1, 3 do
  local captured = i
  rawset(fs, i, function()
    return captured * 10
  end)
end
print(rawget(fs, 1)(), rawget(fs, 3)())
