// tarnwick-fit: the objective strain fit of many data files without windows, one CSV row per
// file on standard output, for scripts and reproducible papers.

#include "cli/fitprogram.h"
#include "cli/programmain.h"

int main(int argc, char *argv[])
{
    using namespace fry::cli;
    return RunProgramMain<FitSettings>(argc, argv, kFitProgram, ParseFitArguments, RunFit);
}
