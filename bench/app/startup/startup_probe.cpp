// The launcher with two probes for the start-up measurement (bench/app/startup/startup.sh): it prints the
// wall-clock time of the page server's first answer and of the page's first command, then
// closes its window. Everything else is the program as shipped.
//
//   bench_startup_probe  ->  "first-answer NS PATH" and "first-command NS NAME" on stdout

#include "app/entry/run_app.hpp"

#include <cstdio>
#include <ctime>

namespace {

long long now_ns() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

}  // namespace

int main() {
    zelvora::AppRunOptions options;
    bool answered = false;
    options.shell.request_observer = [&answered](std::string_view path, unsigned) {
        if (answered) return;
        answered = true;
        std::printf("first-answer %lld %.*s\n", now_ns(), static_cast<int>(path.size()), path.data());
        std::fflush(stdout);
    };
    bool commanded = false;
    options.extra_commands = [&commanded](zelvora::CommandCall& call, zelvora::EventSink&) {
        if (!commanded) {
            commanded = true;
            std::printf("first-command %lld %s\n", now_ns(), call.name.c_str());
            std::fflush(stdout);
            if (call.window != nullptr) (void)call.window->close();
        }
        return false;  // the command itself still runs
    };
    return zelvora::run_app_with(std::move(options));
}
