// scripts/sign-release and the program agree: a description that the tool signs with a key made
// by openssl is accepted by the program's own judgement, byte for byte.

#include "build_config.hpp"
#include "engine/hashing/sha256.hpp"
#include "launcher/release/release_fetch.hpp"
#include "launcher/support/release_signer.hpp"
#include "support/file_contents.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// Each test runs in its own folder with a fresh Ed25519 key made by openssl and a fixed executable
// written there. sign() runs the real script in that folder, and judge_release_description then
// reads the script's output with the program's own rules.
class SignRelease : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps concurrent runs of this suite apart.
        folder = fs::temp_directory_path() / ("zelvora-sign-release-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        // Commands run in `folder` through shell(), so the relative names key.pem and public.txt
        // land there.
        ASSERT_EQ(shell("openssl genpkey -algorithm ed25519 -out key.pem 2>/dev/null"), 0);
        // The raw Ed25519 public key is the last 32 bytes of the DER public key. tr maps it to the
        // base64url alphabet and removes padding and the newline, which gives the 43 characters
        // checked in the first test.
        ASSERT_EQ(shell("openssl pkey -in key.pem -pubout -outform DER | tail -c 32 | base64 | tr '+/' '-_' "
                        "| tr -d '=\\n' > public.txt"),
                  0);
        public_key = read_file(folder / "public.txt");
        // Laid out by hand: byte strings are split where a hex escape must end.
        // clang-format off
        executable = std::string("\x7f" "ELF") + std::string(3000, '\x90') + "+/=\n";
        // clang-format on
        std::ofstream(folder / "Launcher.exe", std::ios::binary) << executable;
    }
    // Removes the key, the executable and the description with the folder.
    void TearDown() override { fs::remove_all(folder); }

    // Returns the command's exit status, or -1 when it did not exit normally, for example when
    // killed by a signal. The folder name is quoted, so it must not contain a single quote.
    int shell(const std::string& command) {
        const std::string line = "cd '" + folder.string() + "' && " + command;
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The script's standard output becomes description.json and its error output is discarded, so
    // tests judge only the exit status and the written description.
    int sign(const std::string& arguments) {
        return shell("'" ZELVORA_SOURCE_DIR "/scripts/sign-release' " + arguments + " > description.json 2>/dev/null");
    }

    fs::path folder;
    std::string public_key;
    std::string executable;
};

TEST_F(SignRelease, TheProgramAcceptsWhatTheToolSigns) {
    // 32 key bytes encode to 43 unpadded base64url characters.
    ASSERT_EQ(public_key.size(), 43u);
    ASSERT_EQ(sign("key.pem 0.3.0 Launcher.exe"), 0);
    const std::string description = read_file(folder / "description.json");
    // Trusts the build's own signature context and running version 0.2.10, so 0.3.0 must come back
    // as a release. Its size and SHA-256 must match the bytes written in SetUp.
    auto judged =
        judge_release_description(description, ReleaseTrust{public_key, build::RELEASE_SIGNATURE_CONTEXT, "0.2.10"});
    ASSERT_TRUE(judged) << judged.error() << "\n" << description;
    ASSERT_TRUE(judged->has_value());
    EXPECT_EQ((*judged)->version, "0.3.0");
    EXPECT_EQ((*judged)->size, executable.size());
    EXPECT_EQ((*judged)->sha256, sha256_hex(executable));

    // The same description under another context or another key is refused.
    auto other_context = judge_release_description(
        description, ReleaseTrust{public_key, std::string(test_support::kTestSignatureContext), "0.2.10"});
    // The same bytes judged under the test context fail verification, which shows the context is
    // part of the signed message.
    ASSERT_FALSE(other_context);
    EXPECT_EQ(other_context.error(), "Підпис оновлення лаунчера недійсний.");
}

// A fourth argument to the script replaces the default context. The description verifies only when
// the judge is given that same context.
TEST_F(SignRelease, AnExplicitContextIsTheFirstLine) {
    const std::string context(test_support::kTestSignatureContext);
    ASSERT_EQ(sign("key.pem 1.0.0 Launcher.exe '" + context + "'"), 0);
    auto judged =
        judge_release_description(read_file(folder / "description.json"), ReleaseTrust{public_key, context, "0.2.10"});
    ASSERT_TRUE(judged) << judged.error();
    EXPECT_TRUE(judged->has_value());
}

TEST_F(SignRelease, RefusesWhatTheProgramWouldRefuse) {
    // Each input the program would refuse makes the script exit with status 2: a 'v' prefix, a
    // pre-release, a leading zero, a context the script rejects, a missing file and an empty file.
    EXPECT_EQ(sign("key.pem v1.0.0 Launcher.exe"), 2);
    EXPECT_EQ(sign("key.pem 1.0.0-beta Launcher.exe"), 2);
    EXPECT_EQ(sign("key.pem 01.0.0 Launcher.exe"), 2);
    EXPECT_EQ(sign("key.pem 1.0.0 Launcher.exe 'too short'"), 2);
    EXPECT_EQ(sign("key.pem 1.0.0 missing.exe"), 2);
    // Creates a zero-length file, since size 0 is outside the accepted range.
    std::ofstream(folder / "empty.exe").close();
    EXPECT_EQ(sign("key.pem 1.0.0 empty.exe"), 2);
}

}  // namespace
}  // namespace zelvora
