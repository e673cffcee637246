# Shared by the benchmark scripts: `best COMMAND [ARGS]` prints the best of three wall-clock
# times of a command, in seconds; `best_of N COMMAND [ARGS]` the best of N; `median_of N
# COMMAND [ARGS]` the median of N (the middle one for odd N), steadier on a busy machine.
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
median_of() {
  n=$1
  shift
  i=0
  times=""
  while [ "$i" -lt "$n" ]; do
    s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N)
    times="$times $(echo "$s $e" | awk '{print $2 - $1}')"
    i=$((i + 1))
  done
  echo "$times" | tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}'
}
