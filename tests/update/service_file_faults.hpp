#pragma once
// File faults for the service files' tests: fails an operation on the named entry, or on the
// temporary files (".tmp" followed by six random characters) whose names a test cannot know.

#include "platform/file_faults.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace zelvora::testing {

inline constexpr std::string_view kAnyTempFile = ".tmp??????";

class ServiceFileFaults final : public FileFaults {
public:
    ServiceFileFaults& fail(FileOp op, std::string_view name, int code) {
        rules_.push_back({op, std::string(name), code});
        return *this;
    }

    int inject(FileOp op, std::string_view name) const override {
        for (const Rule& rule : rules_) {
            if (rule.op == op && matches(rule.name, name)) return rule.code;
        }
        return 0;
    }

private:
    struct Rule {
        FileOp op;
        std::string name;
        int code;
    };

    static bool matches(std::string_view pattern, std::string_view name) {
        if (pattern == kAnyTempFile) return name.size() == 10 && name.starts_with(".tmp");
        return pattern == name;
    }

    std::vector<Rule> rules_;
};

}  // namespace zelvora::testing
