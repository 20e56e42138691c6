#pragma once

// Holds the demo site's object answers in the middle while a gate file exists, so that a test
// can act while a transfer is surely running (stop it, kill the web process, stop the page)
// however fast or slow the machine is, and let it go by removing the file.
//
// A held answer has sent its head and the first half of its body. While held it sends one more
// byte every few seconds, so that the launcher's read time-out (35 s between pieces) never
// ends a long hold; the last byte always stays back. The site prints "demo site: holding
// objects/DIGEST" once for each answer it holds; tests wait for that line. An empty gate file
// holds every object; one that lists digests (separated by white space) holds only those, so a
// test can let a transfer run up to a chosen object.
//
// A held answer whose client has gone ends at its next byte and prints "demo site: dropped
// objects/DIGEST". When the site stops, every answer ends at once, held or not.

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace zelvora::demo {

class ObjectHold {
public:
    // An empty gate path holds nothing. `stopping` ends every answer when the site shuts down.
    ObjectHold(std::filesystem::path gate, const std::atomic<bool>& stopping);

    // Answers with `content`, which must outlive the answer (the site's own objects do).
    void serve(const std::string& digest, const std::string& content, httplib::Response& res) const;

private:
    // True while the gate file exists and holds every object or names this one.
    bool holds(const std::string& digest) const;

    std::filesystem::path gate_;
    const std::atomic<bool>& stopping_;
};

}  // namespace zelvora::demo
