#include "app/shell/NRVTableView.h"

// The class registers itself from this object file, so a program that names it can make it.
