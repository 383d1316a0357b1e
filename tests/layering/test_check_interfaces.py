#!/usr/bin/env python3
"""Runs the interface checker over small made-up trees, so that a checker
that lets everything through (or stops everything) fails here."""
import pathlib
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_interfaces  # noqa: E402

HOST = """
// What the pane asks of its host.
class IPaneHost {
public:
    virtual ~IPaneHost() = default;
    IPaneHost& operator=(const IPaneHost&) = delete;
    // The status text.
    virtual void SetStatus(const std::string& text) = 0;
    virtual int Count() const = 0;
};
"""


def problems_of(files: dict):
    """The problems found in a tree made of {path: text}."""
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        for rel, text in files.items():
            path = root / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        return check_interfaces.Checker(root).problems()


class InterfaceCheckTest(unittest.TestCase):
    def test_an_interface_the_product_implements_passes(self):
        for implementation in [
            "class CHost : public IPaneHost { void SetStatus(const std::string&) override; int Count() const override; };",
            "class CHost final : private Other, public virtual IPaneHost {};",
            # Through another interface that the product implements.
            "class IWideHost : public IPaneHost { public: virtual void More() = 0; };\n"
            "namespace { class Wide : public IWideHost {}; }",
            # A template that derives from its parameter, instantiated with it.
            "template <class Interface, int N>\nclass Forward : public Interface {};\n"
            "using Made = Forward<IPaneHost, 3>;",
        ]:
            with self.subTest(implementation=implementation):
                self.assertEqual(problems_of({"app/PaneHost.h": HOST, "app/Host.cpp": implementation}), [])

    def test_an_interface_only_tests_benchmarks_or_fuzzers_implement_fails(self):
        for folder in ["tests/app", "bench", "fuzz/bodies"]:
            with self.subTest(folder=folder):
                found = problems_of({"app/PaneHost.h": HOST,
                                     folder + "/Fake.cpp": "class Fake : public IPaneHost {};"})
                self.assertEqual(found, ["app/PaneHost.h: interface IPaneHost has no implementation in the product"])

    def test_only_classes_of_nothing_but_pure_functions_are_interfaces(self):
        not_interfaces = {
            "a/Defaults.h": "class IDefaults { public: virtual ~IDefaults() = default; virtual void A() {} };",
            "a/Body.h": "class IBody { public: virtual void A() = 0; virtual void B(); };",
            "a/Data.h": "class IData { public: virtual void A() = 0; protected: int m_count = 0; };",
            "a/Plain.h": "struct Plain { int value; void Use(); };",
        }
        self.assertEqual(problems_of(not_interfaces), [])
        found = problems_of({"a/Pure.h": "class IPure {\npublic:\n    static constexpr int kId = 3;\n"
                                         "    virtual bool Run(int id,\n                     int mode) const = 0;\n};"})
        self.assertEqual(found, ["a/Pure.h: interface IPure has no implementation in the product"])

    def test_comments_and_texts_do_not_implement(self):
        found = problems_of({"app/PaneHost.h": HOST,
                             "app/Note.cpp": '// class Old : public IPaneHost {};\n'
                                             'const char* kText = "class X : public IPaneHost {";'})
        self.assertEqual(len(found), 1)


if __name__ == "__main__":
    unittest.main()
