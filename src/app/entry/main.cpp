/*
 * Hands control to run_app, which ends the process and never returns.
 */
#include "app/entry/run_app.hpp"

int main() { zelvora::run_app(); }
