-- Recursion: plain, mutual and deep
function fib(n)
  if n < 2 then
    return n
  end
  return fib(n - 1) + fib(n - 2)
end
print(fib(20))
function fact(n)
  if n == 0 then
    return 1
  end
  return n * fact(n - 1)
end
print(fact(10), fact(20))
function isEven(n)
  if n == 0 then
    return true
  end
  return isOdd(n - 1)
end
function isOdd(n)
  if n == 0 then
    return false
  end
  return isEven(n - 1)
end
print(isEven(10), isOdd(7), isEven(7))
function depth(n)
  if n == 0 then
    return 0
  end
  return 1 + depth(n - 1)
end
print(depth(150))
