# Sourced by the scripts that read a story on a display of their own.
# start_private_xvfb FOLDER [WIDTHxHEIGHT] starts Xvfb on a free display
# that it picks itself (-displayfd), with a screen of that size (1280x1024
# unless given), sets xvfb_pid and DISPLAY, and returns 1 when the server
# did not start (its log is then FOLDER/xvfb.log).
start_private_xvfb() {
  local folder=$1 size=${2:-1280x1024}
  exec 3> >(cat >"$folder/display")
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp >"$folder/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do
    if [ -s "$folder/display" ]; then break; fi
    sleep 0.1
  done
  [ -s "$folder/display" ] || return 1
  export DISPLAY=":$(head -n1 "$folder/display")"
}
