#include "app/maps/NRVAnimationRendererOpenGL.h"

// The class registers itself from this object file.
