# Shared by the benchmark scripts: `best COMMAND [ARGS]` prints the best of three wall-clock
# times of a command, in seconds; `best_of N COMMAND [ARGS]` the best of N.
best_of() {
  n=$1
  shift
  b=""
  i=0
  while [ "$i" -lt "$n" ]; do
    s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N)
    b=$(echo "$s $e $b" | awk '{t = $2 - $1; if ($3 == "" || t < $3) print t; else print $3}')
    i=$((i + 1))
  done
  echo "$b"
}
best() {
  best_of 3 "$@"
}
