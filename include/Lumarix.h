// Every Lumarix library in one include. Each library adds its public header
// here.
#pragma once
#include "Orva.h"
#include "YColor.h"
#include "YImage.h"
#include "YObject.h"
#include "YShape.h"
#include "YBGA.h"
#include "YFind.h"
#include "YMatch.h"
#include "YMeasure.h"
#include "YSequence.h"
#include "YOCV.h"
#include "YOCR.h"
#include "YMatrixCode.h"
#include "YAcquisition.h"
