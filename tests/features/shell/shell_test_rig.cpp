// Gives the rig's header its own unit, so its signals are generated.
#include "shell_test_rig.h"
