# shellcheck shell=bash
# ser2net's configuration, for the scripts that serve a device across the network with Debian's
# ser2net (the network demo and the network tests). Sourced, never run.

# ser2net_config CONNECTION...: the YAML on standard output, one connection for each
# ALIAS:KIND:PORT:DEVICE. KIND is telnet, a Telnet port that sets the serial line by RFC 2217's COM
# Port Control, or raw, a TCP port that carries the device's bytes as they are; each listens on
# PORT of 127.0.0.1 and serves DEVICE, which ser2net sets to 9600 8N1 at each connection.
ser2net_config() {
    local connection alias kind port device accepter
    for connection in "$@"; do
        IFS=: read -r alias kind port device <<<"$connection"
        case $kind in
        telnet) accepter="telnet(rfc2217),tcp,127.0.0.1,$port" ;;
        raw) accepter="tcp,127.0.0.1,$port" ;;
        *)
            echo "ser2net_config: '$kind' is no kind of port (telnet or raw): $connection" >&2
            return 2
            ;;
        esac
        printf 'connection: &%s\n  accepter: %s\n  connector: serialdev,%s,9600n81,local\n' \
            "$alias" "$accepter" "$device"
    done
}
