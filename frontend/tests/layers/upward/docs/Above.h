// A document header: a lower folder may not include it.
#pragma once
#include "shell/Below.h"
