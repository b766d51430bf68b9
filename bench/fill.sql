/*
  Fills a demo database up to @INSTALACIONES@ installations, each with two
  cabinets and three derivations, in one transaction. bench_data_layer runs
  it through isql-fb after replacing @INSTALACIONES@.

  Half the installations are in Huesca, Teruel or Zaragoza (the provinces
  with population entities), the rest anywhere in Spain, so that moving from
  one installation to the next reloads different, non-empty location lists.
  Values come from a fixed pseudo-random sequence: every run builds the
  same database.
*/
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE objetivo INTEGER = @INSTALACIONES@;
  DECLARE id INTEGER;
  DECLARE armario INTEGER;
  DECLARE derivacion INTEGER;
  DECLARE semilla BIGINT = 20260119;
  DECLARE r INTEGER;
  DECLARE prov VARCHAR(25);
  DECLARE muni VARCHAR(25);
  DECLARE entidad VARCHAR(25);
  DECLARE nombre VARCHAR(250);
  DECLARE calle VARCHAR(250);
  DECLARE solicitante VARCHAR(250);
  DECLARE seccion DOUBLE PRECISION;
  DECLARE k INTEGER;
  -- The municipalities in a fixed shuffled order: n * prime modulo the
  -- count (731 and 8131, neither divisible by the prime) is a permutation.
  DECLARE aragon CURSOR FOR (
    SELECT CODIGO_PROVINCIA, CODIGO_ENTIDAD_POBLACION, NOMBRE_ENTIDAD_POBLACION FROM (
      SELECT CODIGO_PROVINCIA, CODIGO_ENTIDAD_POBLACION, NOMBRE_ENTIDAD_POBLACION,
             ROW_NUMBER() OVER (ORDER BY CODIGO_PROVINCIA, CODIGO_ENTIDAD_POBLACION) AS N
      FROM SIGDAT_ENTIDAD_POBLACION
      WHERE CODIGO_PROVINCIA IN ('22', '44', '50') AND CODIGO_ENTIDAD_POBLACION LIKE '%0000')
    ORDER BY MOD(N * 389, 731), N);
  DECLARE espana CURSOR FOR (
    SELECT CODIGO_PROVINCIA, CODIGO_ENTIDAD_POBLACION, NOMBRE_ENTIDAD_POBLACION FROM (
      SELECT CODIGO_PROVINCIA, CODIGO_ENTIDAD_POBLACION, NOMBRE_ENTIDAD_POBLACION,
             ROW_NUMBER() OVER (ORDER BY CODIGO_PROVINCIA, CODIGO_ENTIDAD_POBLACION) AS N
      FROM SIGDAT_ENTIDAD_POBLACION
      WHERE CODIGO_ENTIDAD_POBLACION LIKE '%0000')
    ORDER BY MOD(N * 7919, 8131), N);
BEGIN
  OPEN aragon;
  OPEN espana;
  SELECT COALESCE(MAX(ID), 0) FROM INSTALACION INTO id;
  SELECT COALESCE(MAX(ID), 0) FROM INSTALACION_ARMARIO INTO armario;
  SELECT COALESCE(MAX(ID), 0) FROM INSTALACION_DERIVACIONES INTO derivacion;
  WHILE (id < objetivo) DO
  BEGIN
    id = id + 1;
    -- A linear congruential sequence; r is its upper bits.
    semilla = MOD(semilla * 1103515245 + 12345, 2147483648);
    r = semilla / 65536;

    -- Every other installation in Aragón; each list is gone through in a
    -- shuffled order and started again when it runs out.
    IF (MOD(id, 2) = 0) THEN
    BEGIN
      FETCH aragon INTO prov, muni, nombre;
      IF (ROW_COUNT = 0) THEN
      BEGIN
        CLOSE aragon;
        OPEN aragon;
        FETCH aragon INTO prov, muni, nombre;
      END
    END
    ELSE
    BEGIN
      FETCH espana INTO prov, muni, nombre;
      IF (ROW_COUNT = 0) THEN
      BEGIN
        CLOSE espana;
        OPEN espana;
        FETCH espana INTO prov, muni, nombre;
      END
    END
    -- Its first population entity, where the province has them.
    entidad = NULL;
    SELECT FIRST 1 CODIGO_ENTIDAD_POBLACION FROM SIGDAT_ENTIDAD_POBLACION
      WHERE CODIGO_PROVINCIA = :prov AND CODIGO_ENTIDAD_POBLACION > :muni
        AND CODIGO_ENTIDAD_POBLACION STARTING WITH LEFT(:muni, 3)
      ORDER BY CODIGO_PROVINCIA, CODIGO_ENTIDAD_POBLACION
      INTO entidad;

    calle = DECODE(MOD(r, 8), 0, 'CALLE MAYOR', 1, 'AVENIDA DE NAVARRA', 2, 'CALLE SAN JUAN',
                   3, 'PASEO DE LA CONSTITUCIÓN', 4, 'CALLE DEL CARMEN', 5, 'PLAZA DE ESPAÑA',
                   6, 'CAMINO DE LAS TORRES', 'CALLE RAMÓN Y CAJAL');
    solicitante = DECODE(MOD(r / 3, 6), 0, 'PROMOCIONES ', 1, 'CONSTRUCCIONES ', 2, 'COMUNIDAD DE PROPIETARIOS ',
                         3, 'INMOBILIARIA ', 4, 'EDIFICACIONES ', 'RESIDENCIAL ') || UPPER(nombre);
    seccion = DECODE(MOD(r / 5, 6), 0, 10, 1, 16, 2, 25, 3, 50, 4, 95, 150);

    INSERT INTO INSTALACION (ID, EXPEDIENTE, TIPO_SUMINISTRO, POTENCIA,
      LOCALIZA_CALLE, LOCALIZA_PORTAL, LOCALIZA_BIS, LOCALIZA_ESCALERA, LOCALIZA_PISO, LOCALIZA_PUERTA,
      LOCALIZA_MUNICIPIO, LOCALIZA_CODIGO_POSTAL,
      SOLICITANTE_NOMBRE, SOLICITANATE_NIF, SOLICITANTE_TELEFONO, SOLICITANTE_NOTA,
      INSTALADOR, ACOMETIDA_TIPO, ACOMETIDA_CABLE, ACOMETIDA_LONGITUD,
      CGP_MODELO_CAJA, CGP_INTENSIDAD_BASE, CGP_INTENSIDAD_FUSIBLE, CGP_TENSION,
      CGP_UBICACION, CGP_UBICACION_OTRO, CGP_NATURAL, CGP_NATURAL_OTRO, CGP_LOCALIZACION,
      GEOCAT_CT, GEOCAT_LINEA, GEOCAT_UTM_X, GEOCAT_UTM_Y,
      LINEAGENERAL_NORDEN, LINEAGENERAL_MATERIAL, LINEAGENERAL_LONGITUD,
      LINEAGENERAL_SECCION, LINEAGENERAL_SECCIONNEUTRO,
      MEDIDA_SITUACION_PORTAL, MEDIDA_CENTRALIZACION, MEDIDA_LOCALIZACION, MEDIDA_DIRECCION,
      GESTOR, FECHA, MEDIDA_LOCALIZACION_OTRO, MEDIDA_CENTRALIZACION_OTRO,
      LOCALIZA_CODIGO_PROVINCIA, LOCALIZA_CODIGO_MUNICIPIO, LOCALIZA_COD_ENTIDAD_POBLAC,
      ENVIADO, LOCALIZA_TIPOBIS, CGP_NUMERO)
    VALUES (:id, '9' || LPAD(:id, 9, '0'), MOD(:r, 15) + 1, 5.75 + MOD(:r, 300) * 0.5,
      :calle, MOD(:r / 11, 150) + 1, IIF(MOD(:r, 10) = 0, 'BIS', NULL),
      IIF(MOD(:r, 4) = 0, 'A', NULL), IIF(MOD(:r, 3) = 0, NULL, (MOD(:r / 13, 9) + 1) || 'º'),
      IIF(MOD(:r, 3) = 0, NULL, DECODE(MOD(:r / 17, 4), 0, 'A', 1, 'B', 2, 'IZDA', 'DCHA')),
      UPPER(:nombre), :prov || LPAD(MOD(:r / 19, 1000), 3, '0'),
      :solicitante, 'B' || LPAD(MOD(:semilla, 100000000), 8, '0'),
      '9' || LPAD(MOD(:r, 100), 2, '0') || ' ' || LPAD(MOD(:semilla, 1000000), 6, '0'),
      'EDIFICIO DE ' || (MOD(:r, 40) + 1) || ' VIVIENDAS. CONTACTO EN OBRA: JEFE DE OBRA, MAÑANAS',
      1, MOD(:r, 7) + 1, MOD(:r / 7, 12) + 1, 3 + MOD(:r, 40) * 0.5,
      MOD(:r / 3, 15) + 1, MOD(:r / 5, 6) + 1, MOD(:r / 7, 13) + 1, MOD(:r / 11, 5) + 1,
      MOD(:r / 13, 7) + 1, NULL, MOD(:r / 17, 6) + 1, NULL,
      IIF(MOD(:r, 5) = 0, 'EN FACHADA, JUNTO AL PORTAL', NULL),
      LPAD(MOD(:semilla, 100000), 9, ' '), LPAD(MOD(:r, 12) + 1, 2, '0'),
      LPAD(600000 + MOD(:semilla, 200000), 6, '0'), LPAD(4400000 + MOD(:semilla / 3, 400000), 7, '0'),
      '1', 'Cobre', 2 + MOD(:r, 60) * 0.5, :seccion, :seccion / 2,
      MOD(:r, 8) + 1, MOD(:r / 3, 6) + 1, MOD(:r / 5, 5) + 1, NULL,
      1, DATEADD(:id / 30 DAY TO TIMESTAMP '2016-01-04 00:00:00'), NULL, NULL,
      :prov, :muni, :entidad,
      'N', IIF(MOD(:r, 10) = 0, MOD(:r / 10, 8) + 1, NULL), MOD(:r / 23, 7) + 1);

    k = 1;
    WHILE (k <= 2) DO
    BEGIN
      armario = armario + 1;
      INSERT INTO INSTALACION_ARMARIO (ID, INSTALACION, TIPO, DISPOSICION, DISPOSICION_DI,
        N_COLUMNAS, N_CELDAS, N_CIRCUITO)
      VALUES (:armario, :id, MOD(:r + :k, 6) + 1, MOD(:r / 3 + :k, 6) + 1, MOD(:r / 5, 6) + 1,
        :k, 2 + MOD(:r, 8), 1 + MOD(:r, 2));
      k = k + 1;
    END

    k = 1;
    WHILE (k <= 3) DO
    BEGIN
      derivacion = derivacion + 1;
      INSERT INTO INSTALACION_DERIVACIONES (ID, INSTALACION, TIPO_SUMINISTRO, ESCALERA, PLANTA, PUERTA,
        N_COLUMNA, N_CELDA, SECCION_FUERZA, SECCION_NEUTRO, SECCION_TIERRA, OBSERVACIONES)
      VALUES (:derivacion, :id, IIF(:k = 3, 4, 1), NULL, IIF(:k = 3, 'BAJA', :k || 'º'),
        IIF(:k = 3, NULL, 'A'), '1', :k, IIF(:k = 3, 6, 10), IIF(:k = 3, 6, 10), IIF(:k = 3, 6, 10),
        IIF(:k = 3, 'ALUMBRADO DE ESCALERA Y PORTERO AUTOMÁTICO', NULL));
      k = k + 1;
    END
  END

  CLOSE aragon;
  CLOSE espana;

  -- The generators hold the last key used, as in the demo data: the next
  -- GEN_ID(..., 1) draws a free one.
  k = GEN_ID(INSTALACION, :id - GEN_ID(INSTALACION, 0));
  k = GEN_ID(INSTALACION_ARMARIO, :armario - GEN_ID(INSTALACION_ARMARIO, 0));
  k = GEN_ID(INSTALACION_DERIVACION, :derivacion - GEN_ID(INSTALACION_DERIVACION, 0));
END^
SET TERM ; ^
COMMIT;
