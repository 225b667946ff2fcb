# The network commands of the scripts: Test-Connection (Windows PowerShell's, -Quiet), Resolve-DnsName
# (DnsClient module) and Test-NetConnection (NetTCPIP module, -InformationLevel Quiet).
#
#   commands/Test-Connection.json    {"<computer>": true | false}: whether it answers the echo (one not listed
#                                    does not)
#   commands/Resolve-DnsName.json    {"<name>": [record...] | {"error": {...}}}: the records of the answer,
#                                    {"Name", "Type" ("A", "AAAA", "CNAME"), "TTL", "Section", "IPAddress" (A,
#                                    AAAA) or "NameHost" (CNAME)}; a name not listed does not exist
#   commands/Test-NetConnection.json {"<computer>": {"RemoteAddress", "TcpPorts": {"443": true | false}}}; a
#                                    computer not listed is a name that does not resolve

enum VynDnsRecordType { A = 1; NS = 2; CNAME = 5; SOA = 6; PTR = 12; MX = 15; TXT = 16; AAAA = 28; SRV = 33 }
enum VynDnsSection { Question = 0; Answer = 1; Authority = 2; Additional = 3 }

class VynDnsRecord {
    [string]$Name
    [VynDnsRecordType]$Type
    [uint32]$TTL
    [uint16]$DataLength
    [VynDnsSection]$Section = [VynDnsSection]::Answer
}
class VynDnsRecordA : VynDnsRecord {
    [string]$IPAddress
    [string]$IP4Address
}
class VynDnsRecordAAAA : VynDnsRecord {
    [string]$IPAddress
    [string]$IP6Address
}
class VynDnsRecordCname : VynDnsRecord {
    [string]$NameHost
}

function Test-Connection {
    [CmdletBinding()]
    param(
        [Parameter(Mandatory, Position = 0)][Alias('CN', 'IPAddress', '__SERVER', 'Server', 'Destination')][string[]]$ComputerName,
        [int]$Count = 4,
        [int]$BufferSize = 32,
        [int]$Delay = 1,
        [int]$TimeToLive = 80,
        [switch]$Quiet
    )
    Add-VynCall 'Test-Connection' ([ordered]@{ computerName = $ComputerName; count = $Count; quiet = [bool]$Quiet })
    if (-not $Quiet) { throw 'the Test-Connection stand-in answers -Quiet only' }
    $answer = Read-VynCommandAnswer 'Test-Connection'
    $reached = $false
    foreach ($computer in $ComputerName) {
        $known = $answer.PSObject.Properties[$computer]
        if ($null -ne $known -and [bool]$known.Value) { $reached = $true }
    }
    $reached
}

function Resolve-DnsName {
    [CmdletBinding()]
    param(
        [Parameter(Mandatory, Position = 0)][string]$Name,
        [Parameter(Position = 1)][ValidateSet('A', 'AAAA', 'CNAME', 'MX', 'NS', 'PTR', 'SOA', 'SRV', 'TXT', 'A_AAAA', 'ALL', 'ANY')][string]$Type = 'A_AAAA',
        [string[]]$Server,
        [switch]$DnsOnly,
        [switch]$NoHostsFile
    )
    Add-VynCall 'Resolve-DnsName' ([ordered]@{ name = $Name; type = $Type })
    $answer = Read-VynCommandAnswer 'Resolve-DnsName'
    $known = $answer.PSObject.Properties[$Name]
    if ($null -eq $known) {
        $PSCmdlet.WriteError((New-VynFailure ([pscustomobject]@{
                        message = "${Name} : DNS name does not exist"; category = 'ResourceUnavailable'
                        id = 'DNS_ERROR_RCODE_NAME_ERROR,Microsoft.DnsClient.Commands.ResolveDnsName' }) $Name))
        return
    }
    $failure = Get-VynFailure $known.Value $Name
    if ($null -ne $failure) { $PSCmdlet.WriteError($failure); return }
    foreach ($entry in @($known.Value)) {
        $record = switch ([string]$entry.Type) {
            'A' { $r = [VynDnsRecordA]::new(); $r.IPAddress = [string]$entry.IPAddress; $r.IP4Address = $r.IPAddress; $r.DataLength = 4; $r }
            'AAAA' { $r = [VynDnsRecordAAAA]::new(); $r.IPAddress = [string]$entry.IPAddress; $r.IP6Address = $r.IPAddress; $r.DataLength = 16; $r }
            'CNAME' { $r = [VynDnsRecordCname]::new(); $r.NameHost = [string]$entry.NameHost; $r.DataLength = 8; $r }
            default { throw "Resolve-DnsName.json: no record type '$($entry.Type)'" }
        }
        $record.Name = [string]$entry.Name
        $record.Type = [VynDnsRecordType][string]$entry.Type
        $record.TTL = [uint32]$entry.TTL
        if ($entry.PSObject.Properties['Section']) { $record.Section = [VynDnsSection][string]$entry.Section }
        $record
    }
}

function Test-NetConnection {
    [CmdletBinding()]
    param(
        [Parameter(Position = 0)][Alias('RemoteAddress', 'cn')][string]$ComputerName = 'internetbeacon.msedge.net',
        [Parameter(Mandatory, ParameterSetName = 'RemotePort')][Alias('RemotePort')][ValidateRange(1, 65535)][int]$Port,
        [ValidateSet('Quiet', 'Detailed')][string]$InformationLevel = 'Detailed'
    )
    Add-VynCall 'Test-NetConnection' ([ordered]@{ computerName = $ComputerName; port = $Port; informationLevel = $InformationLevel })
    if ($InformationLevel -ne 'Quiet') { throw 'the Test-NetConnection stand-in answers -InformationLevel Quiet only' }
    $answer = Read-VynCommandAnswer 'Test-NetConnection'
    $known = $answer.PSObject.Properties[$ComputerName]
    if ($null -eq $known) {
        Write-Warning "Name resolution of $ComputerName failed"
        return $false
    }
    $ports = $known.Value.TcpPorts
    $open = $null -ne $ports -and $null -ne $ports.PSObject.Properties[[string]$Port] -and [bool]$ports.([string]$Port)
    if (-not $open) {
        Write-Warning "TCP connect to ($($known.Value.RemoteAddress) : $Port) failed"
        return $false
    }
    $true
}
