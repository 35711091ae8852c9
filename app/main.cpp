#include "platform/base/Log.h"

#include <cstdio>

int main()
{
    std::printf("norvane: the weather application (headless build)\n");
    return 0;
}
