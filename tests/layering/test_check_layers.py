#!/usr/bin/env python3
"""Runs the layering checker over small made-up trees, so that a checker that
lets everything through (or stops everything) fails here."""
import pathlib
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_layers  # noqa: E402


def problems_of(files: dict):
    """The problems found in a tree made of {path: text}."""
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        for rel, text in files.items():
            path = root / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        return check_layers.Checker(root).problems()


def include(*paths: str) -> str:
    return "".join(f'#include "{p}"\n' for p in paths)


class LayeringTest(unittest.TestCase):
    def assertLegal(self, files):
        self.assertEqual(problems_of(files), [])

    def assertIllegal(self, files, culprit):
        found = problems_of(files)
        self.assertTrue(found, "expected a layering problem")
        self.assertTrue(all(p.startswith(culprit + ":") for p in found), found)

    def test_includes_of_the_own_and_lower_layers_are_legal(self):
        self.assertLegal({
            "platform/Registry.h": "#include <string>\n",
            "platform/qt/QtBridge.h": include("platform/Registry.h"),
            "core/runtime/Log.h": include("platform/Registry.h", "platform/qt/QtBridge.h", "core/Other.h"),
            "protocol/Message.cpp": include("core/runtime/Log.h", "database/tables/DBTable.h", "protocol/Message.h"),
            "ui/albums/windows/AlbumView.cpp": include("ui/controls/Button.h", "app/services/Share.h"),
            "app/main.cpp": include("ui/account/Login.h", "QtWidgets/QApplication"),
        })

    def test_a_lower_layer_including_a_higher_one_is_illegal(self):
        cases = [
            ("core/runtime/Log.cpp", "database/tables/DBTable.h"),
            ("platform/Registry.cpp", "platform/qt/QtBridge.h"),
            ("database/tables/DBTable.cpp", "protocol/Message.h"),
            ("ui/controls/Button.cpp", "app/services/Share.h"),
            ("app/services/Share.cpp", "ui/albums/AlbumView.h"),
        ]
        for source, target in cases:
            with self.subTest(source=source, target=target):
                self.assertIllegal({source: include(target)}, source)

    def test_window_free_code_includes_no_ui_app_or_widgets(self):
        for target in ["ui/controls/Button.h", "app/VadroApp.h", "QtWidgets/QWidget"]:
            with self.subTest(target=target):
                self.assertIllegal({"imaging/Thumb.cpp": include(target)}, "imaging/Thumb.cpp")

    def test_album_and_people_logic_uses_widgets_only_in_windows_folders(self):
        self.assertLegal({
            "ui/albums/windows/AlbumPane.cpp": include("QtWidgets/QWidget", "ui/albums/AlbumTree.h"),
            "ui/people/windows/ContactPane.h": include("QWidget", "ui/controls/Button.h"),
            "ui/albums/AlbumTree.cpp": include("QtCore/QString", "app/services/Share.h"),
            "ui/account/Login.cpp": include("QtWidgets/QDialog"),
            "tests/ui/albums/AlbumTreeTest.cpp": include("QtWidgets/QApplication"),
        })
        self.assertLegal({"bench/AlbumBench.cpp": include("ui/albums/AlbumTree.h")})
        self.assertIllegal({"bench/AlbumBench.cpp": include("ui/albums/windows/AlbumPane.h")}, "bench/AlbumBench.cpp")
        self.assertIllegal({"database/Album.cpp": include("ui/albums/AlbumTree.h")}, "database/Album.cpp")
        for source in ["ui/albums/AlbumTree.cpp", "ui/people/ContactHelpers.h"]:
            for target in ["QtWidgets/QWidget", "ui/controls/Button.h"]:
                with self.subTest(source=source, target=target):
                    self.assertIllegal({source: include(target)}, source)

    def test_windows_folders_may_include_ui_controls_only(self):
        self.assertLegal({
            "core/windows/DrawingHelpers.cpp": include("ui/controls/Button.h", "QtWidgets/QWidget"),
            "database/windows/Picker.cpp": include("ui/controls/List.h", "database/tables/DBTable.h"),
            "tests/core/windows/DrawingHelpersTest.cpp": include("ui/controls/Button.h"),
        })
        for target in ["ui/albums/AlbumView.h", "app/services/Share.h", "app/VadroApp.h"]:
            with self.subTest(target=target):
                self.assertIllegal({"core/windows/Dlg.cpp": include(target)}, "core/windows/Dlg.cpp")

    def test_windows_folders_rank_above_ui_controls_in_subsystem_order(self):
        self.assertLegal({
            "imaging/windows/Editor.cpp": include("database/windows/Picker.h", "ui/controls/List.h"),
            "app/services/Share.cpp": include("imaging/windows/Editor.h"),
        })
        for source, target in [("ui/controls/Button.cpp", "database/windows/Picker.h"),
                               ("ui/controls/Button.cpp", "core/windows/DrawingHelpers.h"),
                               ("database/windows/Picker.cpp", "imaging/windows/Editor.h")]:
            with self.subTest(source=source, target=target):
                self.assertIllegal({source: include(target)}, source)

    def test_tests_count_as_the_layer_they_test(self):
        self.assertLegal({
            "tests/imaging/ThumbTest.cpp": include("imaging/Thumb.h", "tests/database/Fixture.h"),
        })
        self.assertIllegal({"tests/core/LogTest.cpp": include("database/tables/DBTable.h")},
                           "tests/core/LogTest.cpp")
        self.assertIllegal({"tests/core/LogTest.cpp": include("tests/database/Fixture.h")},
                           "tests/core/LogTest.cpp")
        self.assertIllegal({"tests/nowhere/Test.cpp": include("core/runtime/Log.h")}, "tests/nowhere/Test.cpp")

    def test_support_takes_the_highest_layer_it_includes(self):
        support = {"tests/support/Server.cpp": include("tests/support/Server.h", "protocol/Message.h")}
        self.assertLegal({**support, "tests/protocol/MessageTest.cpp": include("tests/support/Server.h"),
                          "tests/imaging/ThumbTest.cpp": include("tests/support/Server.h")})
        self.assertIllegal({**support, "tests/core/LogTest.cpp": include("tests/support/Server.h")},
                           "tests/core/LogTest.cpp")

    def test_each_support_helper_has_its_own_layer(self):
        support = {
            "tests/support/TempHome.h": "#include <filesystem>\n",
            "tests/support/Fixture.h": include("tests/support/TempHome.h", "database/tables/LiveDB.h"),
            "tests/support/Fixture.cpp": include("tests/support/Fixture.h"),
        }
        self.assertLegal({**support, "tests/platform/RegistryTest.cpp": include("tests/support/TempHome.h"),
                          "tests/imaging/ThumbTest.cpp": include("tests/support/Fixture.h")})
        self.assertIllegal({**support, "tests/core/LogTest.cpp": include("tests/support/Fixture.h")},
                           "tests/core/LogTest.cpp")

    def test_fuzz_and_bench_are_checked(self):
        self.assertLegal({
            "fuzz/bodies/Bodies.cpp": include("protocol/Message.h"),
            "fuzz/xml.cpp": include("fuzz/bodies/Bodies.h"),
            "tests/protocol/CorpusTest.cpp": include("fuzz/bodies/Bodies.h"),
            "bench/XmlBench.cpp": include("core/runtime/Log.h"),
        })
        self.assertIllegal({"fuzz/bodies/Bodies.cpp": include("protocol/Message.h"),
                            "tests/core/XmlTest.cpp": include("fuzz/bodies/Bodies.h")},
                           "tests/core/XmlTest.cpp")
        self.assertIllegal({"bench/UiBench.cpp": include("ui/controls/Button.h")}, "bench/UiBench.cpp")

    def test_fuzz_bodies_over_window_free_logic_stay_window_free(self):
        self.assertLegal({
            "fuzz/bodies/people/Bodies.h": "#include <string>\n",
            "fuzz/bodies/people/Bodies.cpp": include("fuzz/bodies/people/Bodies.h", "ui/people/VCardReader.h"),
            "fuzz/vcard.cpp": include("fuzz/bodies/people/Bodies.h"),
        })
        self.assertIllegal({"fuzz/bodies/people/Bodies.cpp": include("ui/people/windows/ChatWnd.h")},
                           "fuzz/bodies/people/Bodies.cpp")

    def test_product_line_libraries_include_only_platform(self):
        self.assertLegal({
            "adbanner/support/Store.cpp": include("platform/Registry.h", "adbanner/xml/Parser.h"),
            "update/Session.cpp": include("adbanner/support/Store.h", "platform/AppFolders.h", "update/Feed.h"),
            "tests/adbanner/StoreTest.cpp": include("adbanner/support/Store.h", "tests/support/TempHome.h"),
        })
        cases = [
            ("adbanner/support/Store.cpp", "core/runtime/Log.h"),
            ("adbanner/xml/Parser.cpp", "platform/qt/QtBridge.h"),
            ("update/Session.cpp", "netcore/Transport.h"),
            ("update/Session.cpp", "ui/account/Login.h"),
        ]
        for source, target in cases:
            with self.subTest(source=source, target=target):
                self.assertIllegal({source: include(target)}, source)

    def test_the_network_cores_parts_do_not_include_its_facade(self):
        self.assertIllegal({"netcore/requests/Send.cpp": include("netcore/VadroNetCore.h")},
                           "netcore/requests/Send.cpp")
        self.assertLegal({
            "netcore/VadroNetCore.cpp": include("netcore/VadroNetCore.h", "netcore/requests/Send.h"),
            "app/services/Startup.cpp": include("netcore/VadroNetCore.h"),
            "tests/netcore/CoreTest.cpp": include("netcore/VadroNetCore.h"),
        })

    def test_production_code_never_includes_tests(self):
        self.assertIllegal({"core/runtime/Log.cpp": include("tests/support/TempHome.h")}, "core/runtime/Log.cpp")

    def test_build_folders_are_not_checked(self):
        self.assertLegal({"build-asan/core/Gen.cpp": include("app/VadroApp.h")})


if __name__ == "__main__":
    unittest.main()
