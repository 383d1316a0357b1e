#include "database/conversion/ConvertProgress.h"
#include "database/conversion/OldDatabaseConversion.h"

#include <cstdlib>
#include <iostream>
#include <string>

// The child of the conversion's kill test: converts the old folder named
// first into the folder named second and, at the last step, says "midway"
// and waits for the test to kill it.
int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    struct Stall : IConvertProgress {
        void SetProgressText(unsigned stringId) override
        {
            if (stringId != 6241) // the last step: the new file has most rows by now
                return;
            std::cout << "midway" << std::endl;
            // Killed while reading; input that ends means the test is gone.
            std::string line;
            while (std::getline(std::cin, line)) {
            }
            std::_Exit(3);
        }
    } stall;
    (void)ConvertOldDatabaseFiles(argv[1], argv[2], &stall);
    std::cerr << "the conversion ended without stalling\n";
    return 1;
}
