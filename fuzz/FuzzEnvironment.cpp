// Linked into every fuzz target (and its corpus replay): the environment is set up once,
// before the first input, whatever the target does.
#include "FuzzEnvironment.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    FuzzEnvironment::init();
    return 0;
}
