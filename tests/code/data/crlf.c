/* A small file with Windows line ends, written for the tests. */
#include "squeeze.h"

static int level_ok(int level)
{
    if (level < 0)
        return 0;
    return level <= 9;
}

int squeeze_level(squeeze_streamp strm)
{
    if (strm == 0)
        return -1;

    return strm->level;
}

const char *squeeze_name(int code)
{
    switch (code) {
    case 0:
        return "ok";
    default:
        return "error";
    }
}
