# Sourced by the scripts that build: how many jobs the build (and the test run) may use.
#   build_jobs_from_args "$@"; set -- "${rest[@]}"
# Takes a leading "-j N", "-jN" or "--jobs N" off the arguments (the rest are left in the array
# `rest`) and sets `jobs`: that number, else CMAKE_BUILD_PARALLEL_LEVEL, else every core. The
# number is exported as CMAKE_BUILD_PARALLEL_LEVEL, so scripts started from here build alike.
build_jobs_from_args() {
  jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-}
  rest=("$@")
  case "${1:-}" in
    -j | --jobs) jobs=${2:-none}; rest=("${@:3}") ;;
    -j*) jobs=${1#-j}; rest=("${@:2}") ;;
  esac
  [ -n "$jobs" ] || jobs=$(nproc)
  if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
    echo "$(basename "$0"): the number of build jobs must be a whole number above 0, not $jobs" >&2
    exit 2
  fi
  export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
}
