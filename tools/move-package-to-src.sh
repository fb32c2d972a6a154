#!/usr/bin/env bash
# Moves the host package from norvex/ to src/norvex/ so that ./norvex can be the command.
# Run once, from a tree with nothing uncommitted under norvex/; then commit what it staged.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
[[ -f norvex/__init__.py && ! -e src/norvex ]] || { echo "nothing to move" >&2; exit 1; }
if [[ -n "$(git status --porcelain --untracked-files=all -- norvex)" ]]; then
    echo "uncommitted changes under norvex/; commit them first" >&2
    exit 1
fi
mkdir -p src
git mv norvex src/norvex
rm -rf norvex _norvex_probe.*.so  # only ignored files (built modules, caches) are left there
sed -i 's|^input = "norvex/__init__.py"|input = "src/norvex/__init__.py"|' pyproject.toml
cat >norvex <<'SCRIPT'
#!/usr/bin/env bash
# The norvex command, run from the source tree: sets up .venv and the native build when needed.
set -euo pipefail
root="$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")" && pwd)"
"$root/tools/bootstrap.sh" --quiet
exec "$root/.venv/bin/python" -m norvex "$@"
SCRIPT
chmod +x norvex
sed -i 's|^- `norvex/` — the host package|- `src/norvex/` — the host package|' README.md
git rm -q tools/norvex tools/move-package-to-src.sh
git add norvex pyproject.toml README.md
echo "moved; check with ./norvex --version and make test, then commit" >&2
