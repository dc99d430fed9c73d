#!/bin/sh
# Short matches with the engine kept to its one-word forms (QV_ENGINE_WORDS=1), as on a processor
# without AVX2, beside the same matches left to the processor's choice: match_words_test.sh MATCH.
# On a node budget a match repeats exactly, so the two play the same games, with the same results
# and the same node counts.
set -eu
match=$1

# The lines of a match's output that depend on its games alone, and the engine's form.
games() {
  "$match" "$@" | sed -n 's/^search: \([0-9]*\) nodes in .*/search nodes \1/p; /^engine: /p; /^result /p'
}

status=0
for args in "search deep --games 2 --type 1 --wrap --nodes 1000" \
            "search deep --games 1 --type 3 --nodes 300"; do
  # shellcheck disable=SC2086 # the arguments are split on purpose
  chosen=$(games $args | grep -v '^engine: ')
  # shellcheck disable=SC2086
  words=$(QV_ENGINE_WORDS=1 games $args)
  printf 'quorvinta-match %s\n%s\n' "$args" "$words"
  if ! echo "$words" | grep -qx 'engine: one word at a time'; then
    echo "QV_ENGINE_WORDS=1 did not keep the engine to words" >&2
    status=1
  fi
  if [ -z "$chosen" ] || [ "$chosen" != "$(echo "$words" | grep -v '^engine: ')" ]; then
    printf 'the processor'\''s choice played other games:\n%s\n' "$chosen" >&2
    status=1
  fi
done
exit $status
