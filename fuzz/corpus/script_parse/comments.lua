-- a comment
local t = { a = 1, -- x
 b = [[long]] }
x = 1; -- note
return "\065\x41\n"
