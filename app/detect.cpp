// tarnwick-detect: the grains of photographs without windows, one CSV row per grain on
// standard output, for scripts and for checking the detector on a geologist's own pictures.

#include "cli/detectprogram.h"
#include "cli/programmain.h"

int main(int argc, char *argv[])
{
    using namespace fry::cli;
    return RunProgramMain<DetectSettings>(argc, argv, kDetectProgram, ParseDetectArguments, RunDetect);
}
