// Every Lumarix library in one include: the base library, colour, image
// processing and blob analysis. Each library adds its public header here.
#pragma once
#include "Orva.h"
#include "YColor.h"
#include "YImage.h"
#include "YObject.h"
