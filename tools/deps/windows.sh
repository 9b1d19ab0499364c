# Sourced by install-deps.sh before the packages of the windows set are installed.
# The cross build compiles libbrotli's decoder from Debian's source package (apt-get source),
# which needs deb-src entries beside the binary ones.
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      $sudo tee /etc/apt/sources.list.d/kestrav-deb-src.sources >/dev/null
  else
    grep -hE '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      $sudo tee /etc/apt/sources.list.d/kestrav-deb-src.list >/dev/null
  fi
  echo "Added deb-src entries for Debian's source packages"
  $sudo apt-get update -qq
fi
