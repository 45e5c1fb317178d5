#!/usr/bin/env bash
# Nothing points backwards: each layer of src/ includes only itself and the layers below it.
#   core ← platform ← protocol ← household ← health ← ui/panel, ui/rooms, ui/health, ui/onboarding
#   ← app, render; ui/kit builds on core and platform only: it knows no household.
# The panel's root view places the room list, footer and banners of ui/rooms; other view layers
# beside each other do not include one another (the panel gets the onboarding pages through a
# factory that app and render fill in).
# A folder without a rule here fails, so a new layer states its place.
set -euo pipefail
src="$(cd "$(dirname "$0")/../../src" && pwd)"

declare -A allowed=(
  [core]="core"
  [platform]="core platform"
  [protocol]="core platform protocol"
  [household]="core platform protocol household"
  [health]="core platform protocol household health"
  [ui/kit]="core platform ui/kit"
  [ui/panel]="core platform protocol household health ui/kit ui/health ui/rooms ui/panel"
  [ui/rooms]="core platform protocol household health ui/kit ui/health ui/rooms"
  # The health window reads the health check and nothing of the household: it changes no speaker.
  [ui/health]="core platform health ui/kit ui/health"
  [ui/onboarding]="core platform protocol household health ui/kit ui/onboarding"
  [app]="core platform protocol household health ui/kit ui/panel ui/rooms ui/health ui/onboarding render app"
  [render]="core platform protocol household health ui/kit ui/panel ui/rooms ui/health ui/onboarding render"
)

# The layer of a path below src/: "ui/<name>" for the view layers, else the first folder.
# Sets REPLY rather than printing it: a subshell per include made the check take minutes.
layer_of() {
  case $1 in
    ui/*/*) local rest=${1#ui/}; REPLY="ui/${rest%%/*}" ;;
    */*) REPLY="${1%%/*}" ;;
    *) REPLY="" ;;
  esac
}

failures=0
while IFS= read -r -d '' file; do
  rel=${file#"$src"/}
  layer_of "$rel"
  layer=$REPLY
  if [[ -z $layer ]]; then
    echo "$rel: a source directly in src/ belongs to no layer"
    failures=$((failures + 1))
    continue
  fi
  if [[ -z ${allowed[$layer]+set} ]]; then
    echo "$rel: layer '$layer' has no rule in tests/scripts/layering.test.sh"
    failures=$((failures + 1))
    continue
  fi
  while IFS= read -r line; do
    number=${line%%:*}
    [[ $line =~ \#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
    target=${BASH_REMATCH[1]}
    layer_of "$target"
    target_layer=$REPLY
    [[ -z $target_layer ]] && continue # a header beside the source, or a system header
    if [[ " ${allowed[$layer]} " != *" $target_layer "* ]]; then
      echo "$rel:$number: $layer includes \"$target\" of $target_layer"
      failures=$((failures + 1))
    fi
  done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' \) -print0)

if ((failures > 0)); then
  echo "$failures include(s) point against the layering"
  exit 1
fi
echo "layering holds"
