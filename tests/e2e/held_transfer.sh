# Sourced by the end-to-end scripts that act on the launcher's web process while a transfer is
# held by the demo site (started with --hold-objects "$work/hold"), after e2e_common.sh,
# page_driver.sh and web_process.sh. The demo site's output is in WORK/site.out.
#
#   mark_held · wait_held DESCRIPTION
# Notes how many answers the demo site has held so far; waits until it holds one more halfway
# (a new "demo site: holding objects/" line), so the transfer stands in its middle until the
# test lets it go.
#
#   release_hold
# Lets every held answer, and every later one, go at once.
#
#   question_windows · wait_question DESCRIPTION · answer_question DESCRIPTION KEYS
# The launcher's windows with the product caption other than its main window (the reload
# question); a wait for one, kept in `question`; the keys pressed there, and a wait until it has
# left the screen.

held_count() { grep -c '^demo site: holding objects/' "$work/site.out" 2>/dev/null; }
held_before=0
mark_held() { held_before=$(held_count); }

wait_held() {  # DESCRIPTION
  local deadline=$((SECONDS + 120))
  while ((SECONDS < deadline)); do
    if [ "$(held_count)" -gt "$held_before" ]; then
      ok "$1"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  not_ok "$1"
  return 1
}

release_hold() { rm -f "$work/hold"; }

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
