-- VYN Core: regras de saude do PC.
-- O programa entrega memory_gb, memory_modules, memory_slots_total,
-- storage_free_ratio, cpu_cores e chipset_known e le a resposta
-- vyn|nota|nivel|resumo
-- A nota e um inteiro de 0 a 100 somado em pontos inteiros.

-- Memoria instalada: ate 30 pontos. Quem tem 16 GB costuma ver 15,9 GB.
local function memoryPoints()
  if memory_gb >= 31 then
    return 30
  end
  if memory_gb >= 15 then
    return 24
  end
  if memory_gb >= 7.5 then
    return 12
  end
  if memory_gb >= 3.5 then
    return 5
  end
  return 0
end

-- Modulos e slots: ate 15 pontos. Dois modulos ligam o dual channel.
local function slotPoints()
  local points = 0
  if memory_modules >= 2 then
    points = 10
  elseif memory_modules == 1 then
    points = 4
  end
  if memory_slots_total > memory_modules then
    points = points + 5
  else
    points = points + 2
  end
  return points
end

-- Espaco livre no disco do sistema: ate 20 pontos. A razao 0 vem de um disco de
-- tamanho desconhecido (o programa nao leu o total).
local function diskPoints()
  if storage_free_ratio >= 0.3 then
    return 20
  end
  if storage_free_ratio >= 0.15 then
    return 14
  end
  if storage_free_ratio >= 0.05 then
    return 6
  end
  return 0
end

-- Nucleos do processador: ate 25 pontos.
local function corePoints()
  if cpu_cores >= 8 then
    return 25
  end
  if cpu_cores >= 6 then
    return 20
  end
  if cpu_cores >= 4 then
    return 10
  end
  if cpu_cores >= 2 then
    return 4
  end
  return 0
end

-- Chipset reconhecido: ate 10 pontos. Sem ele a compatibilidade fica sem conferencia.
local function chipsetPoints()
  if chipset_known then
    return 10
  end
  return 4
end

-- O resumo fala do ponto mais fraco primeiro.
local function summaryText(score)
  if memory_gb < 7.5 then
    return "Pouca memória RAM: com menos de 8 GB os jogos travam e o Windows fica lento. Um kit de 16 GB é o upgrade mais urgente."
  end
  if storage_free_ratio == 0 then
    return "Tamanho do disco do sistema desconhecido: não foi possível conferir o espaço livre."
  end
  if storage_free_ratio < 0.1 then
    return "Disco do sistema quase cheio: libere espaço ou adicione um SSD para evitar travadas e atualizações com falha."
  end
  if cpu_cores < 4 then
    return "Processador com poucos núcleos: jogos atuais vão engasgar. Um processador de 6 núcleos muda o jogo."
  end
  if memory_gb < 15 then
    return "8 GB de RAM seguram jogos leves, mas 16 GB em dual channel deixam tudo mais fluido."
  end
  if memory_modules == 1 then
    return "Memória em single channel: um segundo pente igual ao atual libera mais FPS."
  end
  if cpu_cores < 6 then
    return "Processador de 4 núcleos: dá para jogar, mas os FPS mínimos caem em jogos pesados."
  end
  if storage_free_ratio < 0.2 then
    return "Pouco espaço livre no disco do sistema: libere espaço para os próximos jogos e atualizações."
  end
  if score >= 85 then
    return "PC em ótima forma para jogar: memória, armazenamento e processador estão em dia."
  end
  return "PC em bom estado para jogar: sem gargalos graves de memória, disco ou processador."
end

local function levelText(score)
  if score >= 85 then
    return "otimo"
  end
  if score >= 65 then
    return "bom"
  end
  if score >= 40 then
    return "atencao"
  end
  return "critico"
end

local total = memoryPoints() + slotPoints() + diskPoints() + corePoints() + chipsetPoints()
local score = math.floor(math.max(0, math.min(100, total)))

return "vyn|" .. score .. "|" .. levelText(score) .. "|" .. summaryText(score)
