/*
 * Starts a pthread with a requested stack size, runs the given function on it through run_work,
 * and joins the thread before returning.
 */
#include "app/startup/big_stack_thread.hpp"

#include "platform/files/io_error.hpp"

#include <pthread.h>

namespace zelvora {
namespace {

void* run_work(void* work) {
    (*static_cast<std::function<void()>*>(work))();
    return nullptr;
}

}  // namespace

Status<> run_on_thread_with_stack(std::size_t stack_size, std::function<void()> work) {
    pthread_attr_t attributes;
    if (int error = pthread_attr_init(&attributes); error != 0) {
        return fail(IoError::from_errno(error).description());
    }
    int error = pthread_attr_setstacksize(&attributes, stack_size);
    pthread_t thread;
    // The thread gets the address of `work`, which stays valid because this function joins the
    // thread before `work` goes out of scope.
    if (error == 0) error = pthread_create(&thread, &attributes, run_work, &work);
    pthread_attr_destroy(&attributes);
    if (error != 0) return fail(IoError::from_errno(error).description());
    pthread_join(thread, nullptr);
    return done;
}

}  // namespace zelvora
