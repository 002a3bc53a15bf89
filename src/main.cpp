/*
 * Hands the command line to M_Startup::Main and returns its result as the exit code.
 */
#include "app/M_Startup.h"

int main(int argc, char *argv[])
{
    return M_Startup::Main(argc, argv);
}
