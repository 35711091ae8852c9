#include "kzcore/video/KZNationalVideoService.h"

// The class is all in its header; this file gives it an object file of its own, so the program
// links it and it registers its name like every other class.
