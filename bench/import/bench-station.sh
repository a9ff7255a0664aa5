# Sourced by the import benchmarks: a throw-away workstation (configuration root, Station
# Database, Directory, Reredurid) in DATA, set up once with `havrel setup` as profile "Bench".
#
#   bench_station HAVREL DATA
bench_station() {
  export HAVREL_CONFIG_ROOT="$2/config"
  if [[ ! -d "$2/config" ]]; then
    "$1" setup --station Bench --computer Bench --role 3 --data "$2/station" --directory "$2/directory" \
      --reredurid "$2/reredurid" --profile Bench >/dev/null
  fi
}
