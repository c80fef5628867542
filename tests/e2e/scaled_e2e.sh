# The window on a 1920×1080 screen at twice the usual scale (960×540 logical
# pixels): it fits on the screen whole, menu bar and status bar included.
source "$(dirname "$0")/e2e_lib.sh" "$1"
export QT_SCALE_FACTOR=2

step "first start at scale 2"
first_start
sleep 1
eval "$(xdotool getwindowgeometry --shell "$MAIN")"
echo "window at $X,$Y size ${WIDTH}x$HEIGHT"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] || fail "the window starts off the screen"
[ $((X + WIDTH)) -le 1920 ] && [ $((Y + HEIGHT)) -le 1080 ] ||
    fail "the window (${WIDTH}x$HEIGHT at $X,$Y) is larger than the 1920x1080 screen"
quit_and_wait
echo PASS
