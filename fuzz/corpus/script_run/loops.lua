-- while, repeat and numeric for loops with break
i = 0
s = 0
while i < 10 do
  i = i + 1
  s = s + i
end
print(i, s)
n = 0
repeat
  n = n + 2
until n >= 9
print(n)
for k = 10, 1, -3 do
  print(k)
end
total = 0
for a = 1, 5 do
  for b = 1, 5 do
    if b > a then
      break
    end
    total = total + a * b
  end
end
print(total)
for q = 1, 0 do
  print("never")
end
count = 0
while true do
  count = count + 1
  if count == 7 then
    break
  end
end
print(count)
