# shellcheck shell=bash
# How the display scripts wait, sourced by each. Every wait polls its condition (a
# window, a file, a process, what AT-SPI shows) until a deadline and goes on as soon
# as the condition holds; none is a pause that assumes a speed.
#
# The deadline, $limit seconds, is 60 on an ordinary machine. A slow or busy machine
# gets more with TESMORO_DISPLAY_WAIT_SCALE, a factor (2 doubles every deadline).

wait_scale=${TESMORO_DISPLAY_WAIT_SCALE:-1}
if ! [[ $wait_scale =~ ^[0-9]+([.][0-9]+)?$ ]] ||
    ! awk -v s="$wait_scale" 'BEGIN { exit s > 0 ? 0 : 1 }'; then
    echo "TESMORO_DISPLAY_WAIT_SCALE must be a positive number, not '$wait_scale'" >&2
    exit 2
fi
limit=$(awk -v s="$wait_scale" 'BEGIN { l = int(60 * s + 0.999); print l < 1 ? 1 : l }')

# wait_until COMMAND...: runs COMMAND every tenth of a second until it succeeds; fails
# when $limit seconds pass first.
wait_until() {
    local deadline=$((SECONDS + limit))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# act_until ACTION CHECK: does ACTION (a command, in one word), then polls CHECK; when
# CHECK has not held within a third of $limit, does ACTION again, until $limit. For
# input that a busy X server or program may lose, such as keys typed into a window
# before it takes them, and that does no harm when done twice.
act_until() {
    local action=$1 check=$2 deadline=$((SECONDS + limit)) retry
    while :; do
        "$action"
        retry=$((SECONDS + (limit + 2) / 3))
        until "$check"; do
            [ "$SECONDS" -lt "$deadline" ] || return 1
            if [ "$SECONDS" -ge "$retry" ]; then
                echo "   $check has not held: $action again" >&2
                continue 2
            fi
            sleep 0.1
        done
        return 0
    done
}
