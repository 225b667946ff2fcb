-- string.format with %d and %s, and tostring of integers and strings
print(string.format("%d items", 42))
print(string.format("%s has %d points", "Ana", 7))
print(string.format("[%s]", "x"))
print(tostring(123), tostring("abc"), tostring(true))
print(type(1), type("s"), type({}), type(nil), type(print))
print(tonumber("42") + 1, tonumber("abc"))
print(math.max(3, 9, 4), math.min(3, 9, 4), math.abs(-12))
print(math.floor(7), math.fmod(17, 5))
