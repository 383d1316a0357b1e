#include "fuzz/bodies/adbanner/XmlDialectFuzzBody.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FuzzCorpus.h"

#include <gtest/gtest.h>

namespace {

// The fuzz target's seeds and regressions, so that the normal test run keeps
// the check compiling and the inputs passing.
TEST(XmlDialectFuzzCorpus, EveryInputPassesTheCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "xml_dialect", FuzzXmlDialect);
}

} // namespace
