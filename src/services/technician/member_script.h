#pragma once

// The PowerShell function the technician scripts read a property with, placed in each script's text: the
// property `$name` of `$object`, or $null when its query answered no object or the object lacks it (an older
// Windows leaves out properties a newer one has). Reading a property off $null or one an object lacks is a
// fault under Set-StrictMode; this never is.
#define VYN_MEMBER_FUNCTION                                                                                    \
    "\nfunction Member($object, [string]$name) {\n"                                                          \
    "    if ($null -eq $object) { return $null }\n"                                                          \
    "    $property = $object.PSObject.Properties[$name]\n"                                                   \
    "    if ($null -eq $property) { return $null }\n"                                                        \
    "    return $property.Value\n"                                                                           \
    "}\n"

// The strict form, for a property every object of its class has: $null when the query answered no object,
// else the property read directly, so that a misspelt name is a fault under Set-StrictMode.
#define VYN_PROPERTY_FUNCTION                                                                                  \
    "\nfunction Property($object, [string]$name) {\n"                                                        \
    "    if ($null -eq $object) { return $null }\n"                                                          \
    "    return $object.$name\n"                                                                             \
    "}\n"
