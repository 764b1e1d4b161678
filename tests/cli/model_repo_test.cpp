// The line's model repository from the command line, against the tests' server:
// publish, release, pull, history and diff.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "model/demo_model.h"
#include "model/sfd.h"
#include "files/atomic_file.h"
#include "files/digest.h"
#include "support/harness.h"
#include "support/pg.h"

namespace {

using namespace testing_support;

// The command's exit code, and what it printed.
struct Ran {
    int code;
    std::string out, err;
};
Ran run_captured(const std::vector<std::string>& words) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = run_cli(words);
    std::fflush(stdout);
    Ran r{code, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    return r;
}

std::vector<uint8_t> bytes_of(const SFD& r) {
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    return {p, p + sizeof r};
}

class ModelRepoServerTest : public AppTest {};

TEST_F(ModelRepoServerTest, PublishReleaseAndPullRoundTripByteForByte) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_repo_trip");
    SFD v1 = make_demo_model();
    SFD v2 = v1;
    v2.Cal_Mnt[3][1] = 321;
    write_file("DC17.SFD", bytes_of(v1));
    ASSERT_EQ(run_cli({"model", "publish", "DC17.SFD", "--to", db.uri(), "--note", "first"}), 0);
    write_file("dc17.sfd", bytes_of(v2));  // the model's name is upper case whatever the file's
    const Ran published = run_captured({"model", "publish", "dc17.sfd", "--to", db.uri() + "&application_name=a'b"});
    ASSERT_EQ(published.code, 0) << published.err;
    // The release command to paste, its URI quoted for the shell (an & would send it
    // to the background, and a quote in it is closed and opened round a \').
    EXPECT_NE(published.out.find("\n  iicadj model release DC17 2 --to '" + db.uri() + "&application_name=a'\\''b'\n"),
              std::string::npos)
        << published.out;
    std::filesystem::remove("dc17.sfd");
    // Publishing does not release: there is nothing to pull yet.
    Ran r = run_captured({"model", "pull", "DC17", "--from", db.uri()});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("no version of DC17 is released"), std::string::npos) << r.err;

    ASSERT_EQ(run_cli({"model", "release", "DC17", "1", "--to", db.uri()}), 0);
    std::filesystem::remove("DC17.SFD");
    ASSERT_EQ(run_cli({"model", "pull", "DC17", "--from", db.uri()}), 0);
    EXPECT_EQ(read_file("DC17.SFD"), bytes_of(v1));
    ASSERT_EQ(run_cli({"model", "pull", "DC17.SFD", "2", "--from", db.uri()}), 0);
    EXPECT_EQ(read_file("DC17.SFD"), bytes_of(v2));
    EXPECT_EQ(db.column("SELECT sha256 FROM models ORDER BY version"),
              (std::vector<std::string>{platform::sha256_hex(&v1, sizeof v1), platform::sha256_hex(&v2, sizeof v2)}));

    // The released bytes again: said, nothing stored, success.
    write_file("DC17.SFD", bytes_of(v1));
    r = run_captured({"model", "publish", "DC17.SFD", "--to", db.uri()});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("is the released version 1; nothing published"), std::string::npos) << r.out;
    EXPECT_EQ(db.column("SELECT count(*) FROM models"), (std::vector<std::string>{"2"}));

    r = run_captured({"model", "history", "DC17", "--from", db.uri()});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("released  first"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(platform::sha256_hex(&v2, sizeof v2).substr(0, 12)), std::string::npos) << r.out;
}

TEST_F(ModelRepoServerTest, APullNamesWhyItCouldNotWriteAndSweepsWhatAKilledOneLeft) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_repo_pull");
    const SFD v1 = make_demo_model();
    write_file("DC17.SFD", bytes_of(v1));
    ASSERT_EQ(run_cli({"model", "publish", "DC17.SFD", "--to", db.uri()}), 0);
    ASSERT_EQ(run_cli({"model", "release", "DC17", "1", "--to", db.uri()}), 0);
    std::filesystem::remove("DC17.SFD");
    for (const int e : {ENOSPC, EIO, EXDEV, EPERM, EMFILE}) {
        platform::fail_file_errno = e;
        const Ran r = run_captured({"model", "pull", "DC17", "--from", db.uri()});
        platform::fail_file_errno = 0;
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(std::string("cannot write DC17.SFD: ") + std::strerror(e)), std::string::npos) << r.err;
        EXPECT_FALSE(file_exists("DC17.SFD"));
    }
    // What a pull killed while it wrote left behind (its lock went with it).
    write_file(".DC17.SFD.Ab12Cd", {1, 2, 3});
    ASSERT_EQ(run_cli({"model", "pull", "DC17", "--from", db.uri()}), 0);
    EXPECT_FALSE(file_exists(".DC17.SFD.Ab12Cd"));
    EXPECT_EQ(read_file("DC17.SFD"), bytes_of(v1));
}

TEST_F(ModelRepoServerTest, WhatCannotBePublishedOrFetchedIsRefused) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_repo_refuse");
    write_file("SHORT.SFD", std::vector<uint8_t>(1000, 0));
    write_file("GOOD.SFD", bytes_of(make_demo_model()));
    write_file("GOOD.BIN", bytes_of(make_demo_model()));
    const struct {
        std::vector<std::string> words;
        const char* says;
    } cases[] = {
        {{"model", "publish", "SHORT.SFD", "--to", db.uri()}, "SHORT.SFD"},
        {{"model", "publish", "GOOD.BIN", "--to", db.uri()}, "published by its name, NAME.SFD"},
        {{"model", "publish", "GOOD.SFD"}, "the model repository is needed: --to"},
        {{"model", "publish", "GOOD.SFD", "--to", "db.example"}, "--to needs a server"},
        {{"model", "pull", "../GOOD", "--from", db.uri()}, "is not a model's name"},
        {{"model", "pull", "GOOD", "--from", db.uri()}, "no model GOOD"},
        {{"model", "release", "GOOD", "0", "--to", db.uri()}, "is not a version number"},
    };
    for (const auto& c : cases) {
        const Ran r = run_captured(c.words);
        EXPECT_EQ(r.code, 2) << c.words[2];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_EQ(db.column("SELECT count(*) FROM models"), (std::vector<std::string>{"0"}));
    ASSERT_EQ(run_cli({"model", "publish", "GOOD.SFD", "--to", db.uri()}), 0);
    const Ran r = run_captured({"model", "release", "GOOD", "2", "--to", db.uri()});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("GOOD has no version 2"), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists("..GOOD.SFD"));
}

TEST_F(ModelRepoServerTest, EngineersPublishingAtOnceGetAVersionEachNoneLost) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_repo_race");
    constexpr int kEngineers = 4, kEach = 5;
    std::set<std::string> hashes;
    for (int e = 0; e < kEngineers; ++e) {
        for (int n = 0; n < kEach; ++n) {
            SFD r = make_demo_model();
            r.SaveADJData[0] = static_cast<uint8_t>(e);
            r.SaveADJData[1] = static_cast<uint8_t>(n);
            write_file("E" + std::to_string(e) + "N" + std::to_string(n) + ".SFD", bytes_of(r));
            hashes.insert(platform::sha256_hex(&r, sizeof r));
        }
    }
    // Each engineer's files under the one model name K17, in a directory of their own.
    std::vector<pid_t> pids;
    for (int e = 0; e < kEngineers; ++e) {
        const pid_t pid = fork();
        if (pid == 0) {
            int bad = 0;
            const std::string mine = "eng" + std::to_string(e);
            std::filesystem::create_directory(mine);
            for (int n = 0; n < kEach; ++n) {
                const std::string file = "E" + std::to_string(e) + "N" + std::to_string(n) + ".SFD";
                std::filesystem::copy_file(file, mine + "/K17.SFD", std::filesystem::copy_options::overwrite_existing);
                if (run_cli({"model", "publish", mine + "/K17.SFD", "--to", db.uri()}) != 0) ++bad;
            }
            _exit(bad);
        }
        pids.push_back(pid);
    }
    for (const pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<std::string> versions = db.column("SELECT version FROM models WHERE name = 'K17' ORDER BY version");
    std::vector<std::string> want;
    for (int v = 1; v <= kEngineers * kEach; ++v) want.push_back(std::to_string(v));
    EXPECT_EQ(versions, want);
    const auto stored = db.column("SELECT sha256 FROM models");
    EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()), hashes);
}

TEST_F(ModelRepoServerTest, DiffNamesExactlyTheFieldsThatDiffer) {
    REQUIRE_PG();
    PgDatabase db(pg_uri(), "iicadj_t_repo_diff");
    SFD a = make_demo_model();
    SFD b = a, c = a;
    b.MData[2].Frequency[0] = 48.5f;
    c.SaveADJData[5] = static_cast<uint8_t>(a.SaveADJData[5] + 1);
    c.DDC_Data.DATA[127] = static_cast<int8_t>(a.DDC_Data.DATA[127] + 1);
    for (const SFD* r : {&a, &b, &c}) {
        write_file("K17.SFD", bytes_of(*r));
        ASSERT_EQ(run_cli({"model", "publish", "K17.SFD", "--to", db.uri()}), 0);
    }
    Ran r = run_captured({"model", "diff", "K17", "1", "2", "--from", db.uri()});
    EXPECT_EQ(r.code, 0);
    char want[200];
    float was = 0;
    std::memcpy(&was, &a.MData[2].Frequency[0], sizeof was);
    std::snprintf(want, sizeof want, "K17 version 1 -> version 2: 1 field differs\nMData[2].Frequency[0]: %g -> 48.5\n",
                  static_cast<double>(was));
    EXPECT_EQ(r.out, want);
    r = run_captured({"model", "diff", "K17", "1", "3", "--from", db.uri()});
    EXPECT_EQ(r.out, "K17 version 1 -> version 3: 2 fields differ\nDDC_Data.DATA[127]: " +
                         std::to_string(static_cast<uint8_t>(a.DDC_Data.DATA[127])) + " -> " +
                         std::to_string(static_cast<uint8_t>(c.DDC_Data.DATA[127])) + "\nSaveADJData[5]: " +
                         std::to_string(a.SaveADJData[5]) + " -> " + std::to_string(c.SaveADJData[5]) + "\n");
    r = run_captured({"model", "diff", "K17", "2", "2", "--from", db.uri()});
    EXPECT_EQ(r.out, "K17 version 2 -> version 2: the same record\n");
}

}  // namespace
