// The player's song lookup: as given first, then the installed songs folder for a bare name.
#include "duriz/song_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class SongLookup : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::path(::testing::TempDir()) / ("song_lookup_" + std::to_string(::getpid()));
        fs::create_directories(root / "here");
        fs::create_directories(root / "installed");
        std::ofstream(root / "installed" / "demo.kpl") << "r installed\r\n";
        std::ofstream(root / "installed" / "both.kpl") << "r installed\r\n";
        std::ofstream(root / "here" / "both.kpl") << "r here\r\n";
        old = fs::current_path();
        fs::current_path(root / "here");
        installed = (root / "installed").string() + "/";
    }
    void TearDown() override {
        fs::current_path(old);
        fs::remove_all(root);
    }
    fs::path root, old;
    std::string installed;
};

TEST_F(SongLookup, TheNameAsGivenComesFirst) {
    EXPECT_EQ(duriz::song_to_open("both", {installed}), "both");
    EXPECT_EQ(duriz::song_to_open("BOTH", {installed}), "BOTH") << "found here as DOS finds it, whatever the case";
}

TEST_F(SongLookup, ABareNameNotHereIsTakenFromTheFolders) {
    EXPECT_EQ(duriz::song_to_open("demo", {"", root.string() + "/nosuch/", installed}), installed + "demo");
    EXPECT_EQ(duriz::song_to_open("Demo", {installed}), installed + "Demo");
    EXPECT_EQ(duriz::song_to_open("demo", {(root / "installed").string()}), installed + "demo")
        << "a folder without its slash";
}

TEST_F(SongLookup, ANameWithAFolderOrFoundNowhereStaysAsGiven) {
    EXPECT_EQ(duriz::song_to_open("sub/demo", {installed}), "sub/demo");
    EXPECT_EQ(duriz::song_to_open("./demo", {installed}), "./demo");
    EXPECT_EQ(duriz::song_to_open("nosuch", {installed}), "nosuch");
    EXPECT_EQ(duriz::song_to_open("", {installed}), "") << "no argument: the player opens .kpl as designed";
    EXPECT_EQ(duriz::song_to_open("demo", {}), "demo");
}

TEST(InstalledSongsFolder, BesideTheProgramsFolder) {
    EXPECT_EQ(duriz::installed_songs_folder("/opt/kit/bin"), "/opt/kit/share/duriz/songs/");
    EXPECT_EQ(duriz::installed_songs_folder("/usr/bin/"), "/usr/share/duriz/songs/");
}

} // namespace
