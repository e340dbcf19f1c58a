#!/usr/bin/env bash
# Signing: a build given a throwaway certificate (made here) signs the
# program, the installer and the MSI, and each signature verifies against
# that certificate, which stands as its own root; the ZIP's program is the
# signed one. A build without a certificate says once that it is unsigned.
# Usage: signing.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source=$1 work=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
jobs=${RANVEL_JOBS:-2}

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Ranvel test signing" \
  -addext extendedKeyUsage=codeSigning -keyout "$work/key.pem" -out "$work/cert.pem" 2>"$work/openssl.log" ||
  { cat "$work/openssl.log" >&2; fail "openssl could not make the certificate"; }

configure() {
  local build=$1
  shift
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DRANVEL_BUILD_TESTS=OFF "$@" >"$build.configure.log" 2>&1 ||
    { cat "$build.configure.log" >&2; fail "$build does not configure"; }
}

configure "$work/unsigned"
count=$(grep -c 'Windows files are unsigned' "$work/unsigned.configure.log" || true)
[[ $count == 1 ]] || fail "an unsigned build said $count times that it is unsigned, not once"

configure "$work/signed" -DRANVEL_SIGN_CERT="$work/cert.pem" -DRANVEL_SIGN_KEY="$work/key.pem"
! grep -q 'unsigned' "$work/signed.configure.log" || fail "a build with a certificate says it is unsigned"
cmake --build "$work/signed" -j "$jobs" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "the build failed"; }
(cd "$work/signed" && cpack) >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; }

name=$(cd "$work/signed" && ls Ranvel-*-win64.zip)
name=${name%.zip}
unzip -q "$work/signed/$name.zip" -d "$work/unzipped"
# "Verifies": the Authenticode signature is intact (the file's digest
# matches the signed one) and its certificate chains to the CA file given.
for file in "$work/unzipped/$name/Ranvel.exe" "$work/signed/$name-setup.exe" "$work/signed/$name.msi"; do
  osslsigncode verify -CAfile "$work/cert.pem" -in "$file" >"$work/verify.log" 2>&1 ||
    { cat "$work/verify.log" >&2; fail "the signature of $file does not verify"; }
  grep -q 'Signature verification: ok' "$work/verify.log" || { cat "$work/verify.log" >&2; fail "no good signature in $file"; }
  grep -q 'CN=Ranvel test signing' "$work/verify.log" || fail "$file is not signed with the test certificate"
  echo "verified: ${file##*/}"
done

# A signed program changed afterwards no longer verifies.
cp "$work/unzipped/$name/Ranvel.exe" "$work/changed.exe"
printf x | dd of="$work/changed.exe" bs=1 seek=5000 conv=notrunc status=none
! osslsigncode verify -CAfile "$work/cert.pem" -in "$work/changed.exe" >/dev/null 2>&1 ||
  fail "a changed program still verifies"
