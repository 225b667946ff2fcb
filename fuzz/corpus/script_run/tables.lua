-- Tables through constructors, rawget, rawset and ipairs
t = {10, 20, 30}
print(#t, rawget(t, 2))
rawset(t, 4, 40)
print(#t, rawget(t, 4))
sum = 0
for i, v in ipairs(t) do
  sum = sum + i * v
end
print(sum)
person = {name = "Ana", age = 30}
print(rawget(person, "name"), rawget(person, "age"))
rawset(person, "age", 31)
print(rawget(person, "age"))
grid = {{1, 2}, {3, 4}}
print(rawget(rawget(grid, 2), 1))
words = {"b", "a", "c"}
out = ""
for i, w in ipairs(words) do
  out = out .. w
end
print(out)
print(rawget(t, 99))
