-- Conditions with and, or, not and comparisons
function classify(n)
  if n < 0 then
    return "negative"
  elseif n == 0 then
    return "zero"
  elseif n > 0 and n < 10 then
    return "small"
  else
    return "large"
  end
end
print(classify(-5), classify(0), classify(3), classify(50))
a = true
b = false
if a and not b then
  print("a and not b")
end
if b or a then
  print("b or a")
end
if not (a and b) then
  print("not both")
end
print("apple" < "banana", "Zebra" < "apple", "abc" == "abc")
print(true, false, nil)
x = nil
if x == nil then
  print("x is nil")
end
