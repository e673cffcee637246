# Shared by the benchmark scripts: `best COMMAND [ARGS]` prints the best of three wall-clock
# times of a command, in seconds.
best() {
  b=""
  for i in 1 2 3; do
    s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N)
    b=$(echo "$s $e $b" | awk '{t = $2 - $1; if ($3 == "" || t < $3) print t; else print $3}')
  done
  echo "$b"
}
