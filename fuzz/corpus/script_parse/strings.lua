-- ASCII string functions
s = "Hello World"
print(string.len(s), string.upper(s), string.lower(s))
print(string.sub(s, 1, 5), string.sub(s, -5), string.sub(s, 7))
print(string.rep("ab", 3), string.reverse("stressed"))
print(string.byte("A"), string.char(72, 105))
if string.find(s, "World") then
  print("found World")
end
print(string.find(s, "xyz"))
print("con" .. "cat" .. 42)
print(#s, #"")
