# Sourced by the end-to-end scripts that answer the launcher's reload question (the dialog over
# the window after its page stopped working or responding), after e2e_common.sh. The launcher's
# process is in `pid`, its main window in `window`.
#
#   question_windows · wait_question DESCRIPTION · answer_question DESCRIPTION KEYS
# The launcher's windows with the product caption other than its main window (the question); a
# wait for one, kept in `question`; the keys pressed there, and a wait until it has left the
# screen.
#
#   check_question_over_window DESCRIPTION
# The question is a dialog of the main window: one, kept above it and taking its input.

question_windows() {
  xdotool search --onlyvisible --pid "$pid" --name "^$title\$" 2>/dev/null | grep -v -x "$window"
}

question=
wait_question() {  # DESCRIPTION
  local deadline=$((SECONDS + 120))
  while ((SECONDS < deadline)); do
    question=$(question_windows | head -n1)
    if [ -n "$question" ]; then
      ok "$1"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  not_ok "$1"
  return 1
}

answer_question() {  # DESCRIPTION KEYS
  timeout 60 xdotool windowfocus --sync "$question" || not_ok "$1: the question takes the keyboard"
  xdotool key "$2"
  local deadline=$((SECONDS + 120))
  while ((SECONDS < deadline)); do
    xwininfo -id "$question" 2>/dev/null | grep -q 'Map State: IsViewable' || { ok "$1"; return 0; }
    sleep 0.1
  done
  not_ok "$1"
  return 1
}

check_question_over_window() {  # DESCRIPTION
  check "$1: one question" test "$(question_windows | wc -l)" = 1
  check "$1: it belongs to the window" \
    bash -c "xprop -id $question WM_TRANSIENT_FOR | grep -q -i -E '# (0x0*)?$(printf '%x' "$window")\$'"
  check "$1: it is modal" bash -c "xprop -id $question _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL"
}
