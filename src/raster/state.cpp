#include "raster.h"

SpanState gSpan;
